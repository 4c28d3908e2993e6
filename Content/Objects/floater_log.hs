<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-3 -0.3"/>
      <Point pos="-3 0.3"/>
      <Point pos="-2.4 0.8"/>
      <Point pos="2.4 0.8"/>
      <Point pos="3 0.3"/>
      <Point pos="3 -0.3"/>
      <Point pos="2.4 -0.8"/>
      <Point pos="-2.4 -0.8"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/floater_log.sprite" pos="0 0" angle="0" gridSize="6 1.6" visible="false"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="floater"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="PointMass" value="1"/>
    <Property name="InternalSpring0" value="1 5 400 1"/>
    <Property name="InternalSpring1" value="2 6 400 1"/>
    <Property name="InternalSpring2" value="3 7 400 1"/>
  </DefaultProperties>
    <UVs>
      <UV pos="0 0.6875"/>
      <UV pos="0 0.3125"/>
      <UV pos="0.1 0"/>
      <UV pos="0.9 0"/>
      <UV pos="1 0.3125"/>
      <UV pos="1 0.6875"/>
      <UV pos="0.9 1"/>
      <UV pos="0.1 1"/>
    </UVs>
    <VertIndices>
      <Vert index="0"/>
      <Vert index="1"/>
      <Vert index="7"/>
      <Vert index="2"/>
      <Vert index="6"/>
      <Vert index="3"/>
      <Vert index="5"/>
      <Vert index="4"/>
    </VertIndices>
</InteractiveObject>
