<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 -1.5"/>
      <Point pos="1.5 -1.5"/>
      <Point pos="1.5 1.5"/>
      <Point pos="-1.5 1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/pipe_spout.sprite" pos="0 0" angle="0" gridSize="3 3"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SpoutType" value="openspout"/>
    <Property name="FluidType" value="water"/>
    <Property name="ParticlesPerSecond" value="20"/>
    <Property name="OffsetToMouth" value="0 -2"/>
    <Property name="OffsetToBlock" value="0 -1"/>
    <Property name="ExpulsionAngle" value="-90"/>
    <Property name="ParticleSpeed" value="3"/>
    <Property name="Blockable" value="1"/>
  </DefaultProperties>
</InteractiveObject>
